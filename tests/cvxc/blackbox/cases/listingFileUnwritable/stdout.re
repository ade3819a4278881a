error c025: Error during the file operation\. File name: 'nodir/out\.lst'\. Operation: 'Open'\. System message: .+
Compilation terminated with code 2
