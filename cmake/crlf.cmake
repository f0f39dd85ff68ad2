# Copies the text file IN to OUT with its lines ended by CR LF, as Windows' own editors show
# them (the Windows zip's README, copyright and man pages); lines ended so already stay as
# they are. Run as: cmake -DIN=file -DOUT=file -P cmake/crlf.cmake
file(READ "${IN}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUT}" "${text}")
