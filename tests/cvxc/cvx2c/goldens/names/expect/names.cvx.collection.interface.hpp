#pragma once

template < typename Elem >
	class collection_interface : public object_interface {
	public:
		virtual  _builtIn_class::integer __cdecl size() = 0 ;
		
		
	};
