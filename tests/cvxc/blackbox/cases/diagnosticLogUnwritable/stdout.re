Compiling file 'a\.cvx'
fatal c025: Error during the file operation\. File name: '.*a\.diaglog'\. Operation: 'Open'\. System message: .+
Compilation terminated with code 2
