#pragma once

class canvas_interface;
class names_class {
public:
	struct _action_struct;
	typedef struct _action_struct * action;
	struct _action_struct {
		typedef enum {
			delete_ = 1,
			keep
		} _action_Functors;
		_action_Functors _functor;
		union {
			_builtIn_class::integer delete__Field_1;
		};
	};
	typedef enum {
		only = 1
	} unit;
	typedef unit _unit_Functors;
	typedef enum {
		first = 1,
		second
	} unit2;
	typedef unit2 _unit2_Functors;
	typedef _builtIn_class::unsigned64 u64;
	typedef unsigned __int64 wide;
	typedef __list_struct< _builtIn_class::integer > * list;
	static  void __cdecl put( _builtIn_class::integer X);
	
	static  _builtIn_class::integer __cdecl put_1( _builtIn_class::integer X);
	
	static  void __cdecl delete_();
	
	
	
	static  const _builtIn_class::string __cdecl name();
	
	static  const _builtIn_class::string __cdecl label();
	
	static  _builtIn_class::integer __cdecl sum( const __list_struct< _builtIn_class::integer > * List);
	
	static  void __cdecl fill(_builtIn_class::integer * Count);
	
	static  void __cdecl make( canvas_interface* C);
	
	static  void __cdecl tag( const _builtIn_class::symbol S,  const _builtIn_class::binary B,  const _builtIn_class::string8 T);
	
};
