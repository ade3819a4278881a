.*cvxc\.statistics.*
