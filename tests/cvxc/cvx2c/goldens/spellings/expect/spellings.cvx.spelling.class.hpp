#pragma once

class spelling_class {
public:
	struct _pair_struct;
	typedef struct _pair_struct * pair;
	struct _pair_struct {
		_builtIn_class::integer A;
		_builtIn_class::inTeger B;
	};
	typedef void (__cdecl * fn) ( _builtIn_class::integer A, _builtIn_class::inTeger * B);
	static  _builtIn_class::integer __cdecl a( _builtIn_class::integer X, _builtIn_class::integer * Y);
	
	static  _builtIn_class::inTeger __cdecl b( _builtIn_class::inTeger X, _builtIn_class::inTeger * Y);
	
};
