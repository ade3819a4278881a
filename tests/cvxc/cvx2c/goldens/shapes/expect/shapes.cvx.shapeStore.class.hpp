#pragma once

namespace geo{ class drawable_interface; }
namespace geo{ class canvas_interface; }
class shapeStore_class {
public:
	static  geo::drawable_interface* __cdecl keep( geo::canvas_interface* C);
	
};
