#pragma once

class putter_class {
public:
	static  void __cdecl put( _builtIn_class::integer X);
	
	static  void __cdecl put( _builtIn_class::integer X,  _builtIn_class::integer Y);
	
};
