#pragma once

namespace geo{ class canvas_interface; }
namespace geo{ class drawable_interface; }
class shapeCounter_interface;
class shapeGallery_class {
public:
	static  void __cdecl hang( const __list_struct< geo::canvas_interface* > * Canvases,  geo::drawable_interface* D,  shapeCounter_interface* S);
	
};
