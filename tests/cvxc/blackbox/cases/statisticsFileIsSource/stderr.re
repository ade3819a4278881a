fatal c025: Error during the file operation\. File name: 'cvxc\.statistics'\. Operation: 'Open'\. System message: The file is a source file of this compilation and is not overwritten
