error c025: Error during the file operation\. File name: 'A\.cvx'\. Operation: 'KoyLising save'\. System message: The file is a source file of this compilation and is not overwritten
