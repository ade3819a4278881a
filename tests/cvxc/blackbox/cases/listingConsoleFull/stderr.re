fatal c025: Error during the file operation\. File name: 'standard output'\. Operation: 'Write'\. System message: .*
