#pragma once

class canvas_interface;
class builder_class : public canvas_interface {
public:
	
	
};
