#pragma once

class canvas_interface : public object_interface {
public:
	virtual  void __cdecl resize( canvas_interface* Other) = 0 ;
	
};
