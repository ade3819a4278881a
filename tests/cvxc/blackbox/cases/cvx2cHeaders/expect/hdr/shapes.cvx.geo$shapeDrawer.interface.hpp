#pragma once

namespace geo{ 
class shapeDrawer_interface : public geo::drawable_interface {
public:
};
}
