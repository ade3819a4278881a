.*cvxc\.cvxmp.*Statistics::CreateFile.*
