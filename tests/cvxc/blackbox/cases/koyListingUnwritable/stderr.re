error c025: Error during the file operation\. File name: 'nodir/out\.koy'\. Operation: 'KoyLising save'\. System message: .*
