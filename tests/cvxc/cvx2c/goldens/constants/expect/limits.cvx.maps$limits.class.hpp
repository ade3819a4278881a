#pragma once

namespace maps{ 
class limits_class {
public:
	enum { // integral constants
		maxItems = 100,
		allBits = -1,
		low = -2147483648,
		edge = 0x80000000,
		register_ = 7,
	};
	static const __int64 big = 9000000000LL;
	static const __int64 smallest = (-9223372036854775807LL - 1);
	static const unsigned __int64 huge = 18446744073709551615ULL;
	static const __int64 long_ = 8000000000LL;
};
}
