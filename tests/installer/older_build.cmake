# cmake -DFROM=FOLDER -DTO=FOLDER -P older_build.cmake: the folder of an older build, made from the
# current one: the same icon, and the same program with a line added after its end, where the loader
# never reads, so that the installer test can tell which build's program is installed.
file(MAKE_DIRECTORY ${TO})
file(COPY_FILE ${FROM}/quillory.ico ${TO}/quillory.ico)
file(COPY_FILE ${FROM}/quillory.exe ${TO}/quillory.exe)
file(APPEND ${TO}/quillory.exe "an older build\n")
