#pragma once

class palette_class {
public:
	typedef enum {
		red = 1,
		green,
		blue
	} color;
	typedef color _color_Functors;
	struct _shape_struct;
	typedef struct _shape_struct * shape;
	struct _shape_struct {
		typedef enum {
			circle = 1,
			rect,
			none
		} _shape_Functors;
		_shape_Functors _functor;
		union {
			_builtIn_class::integer circle_Radius;
			struct {
				_builtIn_class::integer Width;
				_builtIn_class::integer Height;
			} _rect_Fields;
		};
	};
	typedef short count;
	typedef _builtIn_class::integer (__cdecl * compareFn) ( _builtIn_class::integer A,  _builtIn_class::integer B);
	typedef void (__cdecl * onEvent_) ( _builtIn_class::integer Code);
	struct _onEvent_struct;
	typedef struct _onEvent_struct * onEvent;
	struct _onEvent_struct {
		onEvent_ predicate;
		object_interface * object;
	};
	typedef enum {
		only = 1
	} unit;
	typedef unit _unit_Functors;
	typedef unsigned __int64 wide;
	struct _point_struct;
	typedef struct _point_struct * point;
	struct _point_struct {
		_builtIn_class::integer pnt_Field_1;
		_builtIn_class::integer pnt_Field_2;
	};
	struct _pair_struct;
	typedef struct _pair_struct * pair;
	struct _pair_struct {
		typedef enum {
			pr = 1,
			empty
		} _pair_Functors;
		_pair_Functors _functor;
		union {
			struct {
				_builtIn_class::integer64 * First;
				_builtIn_class::real * Second;
			} _pr_Fields;
		};
	};
	typedef char tiny;
	typedef unsigned char utiny;
	static  _builtIn_class::real __cdecl scale( _builtIn_class::real Factor,  _builtIn_class::integer64 Offset);
	
	static void RAVAVE_CALL listen__RAVAVE__1();
	
	static void RAVAVE_CALL listenAgain__RAVAVE__2();
	
	static void RAVAVE_CALL handler__RAVAVE__3();
	
	static void RAVAVE_CALL forward__RAVAVE__4();
	
	static  _builtIn_class::integer __cdecl compareBy( _builtIn_class::integer A,  _builtIn_class::integer B);
	
	static  _builtIn_class::integer __cdecl compareAgain( _builtIn_class::integer A,  _builtIn_class::integer B);
	
};
