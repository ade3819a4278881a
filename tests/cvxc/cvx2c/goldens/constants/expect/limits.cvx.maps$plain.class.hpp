#pragma once

namespace maps{ 
class plain_class {
public:
};
}
