.*/dev/full.*
