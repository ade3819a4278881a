#pragma once

class canvas_interface;
class names_class;
class user_class {
public:
	static  canvas_interface* __cdecl apply( const names_class::action A,  canvas_interface* C);
	
	static  void __cdecl again( canvas_interface* C);
	
};
