#pragma once

namespace geo{ 
class drawable_interface : public object_interface {
public:
};
}
