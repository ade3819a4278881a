#pragma once

class shapeFactory_class {
public:
};
