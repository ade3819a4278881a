# Which deliverable folders belong to which tree. The platform layer and the portable run-time
# core are built in both; src/ and tests/ both read this list.
set(cvx_common_dirs platform runtimeCore resFormat peFormat cvxchain/core cvxgui/core cvxdebug/core cvxdebug/tool cvxedit/core cvxedit/tool cvxrtool/core)
set(cvx_host_dirs cvxcgen cvxc cvxlink cvxrtool/tool)
set(cvx_target_dirs cvxkern cvxrun startup cvxexec cvxchain cvxgui cvxdebug cvxrtool cvxedit)

if(CVX_TARGET_I386)
  set(cvx_dirs ${cvx_common_dirs} ${cvx_target_dirs})
else()
  set(cvx_dirs ${cvx_common_dirs} ${cvx_host_dirs})
endif()
