# cmake -DINPUT=... -DOUTPUT=... -P crlf.cmake: copies a text file with CR LF line ends.
file(READ ${INPUT} text)
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
