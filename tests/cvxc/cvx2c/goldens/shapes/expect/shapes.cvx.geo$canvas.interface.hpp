#pragma once

namespace geo{ 
class canvas_interface : public object_interface {
public:
};
}
