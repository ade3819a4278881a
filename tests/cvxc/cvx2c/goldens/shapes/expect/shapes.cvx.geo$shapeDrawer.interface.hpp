#pragma once

namespace geo{ class canvas_interface; }
namespace geo{ 
class shapeDrawer_interface : public geo::drawable_interface {
public:
	virtual void RAVAVE_CALL draw__RAVAVE__1();
	
	virtual void RAVAVE_CALL area__RAVAVE__2();
	
};
}
