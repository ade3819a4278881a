#pragma once

class shapeCounter_interface : public object_interface {
public:
	virtual  void __stdcall count() = 0 ;
	
};
