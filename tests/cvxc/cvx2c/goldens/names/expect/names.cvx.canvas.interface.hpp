#pragma once

class canvas_interface : public object_interface {
public:
};
