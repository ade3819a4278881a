Corvex Compiler Version 7, Build 7\.1\.0\.0; [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}
.+
Compilation terminated with code 0
