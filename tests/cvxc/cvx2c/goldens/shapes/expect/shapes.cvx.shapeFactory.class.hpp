#pragma once

class shapeFactory_class {
public:
	static  void __stdcall count();
	
};
