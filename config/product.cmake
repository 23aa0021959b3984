# The product facts that more than the program needs: the compiled-in header, and on Windows the
# program's resources and its installer. The version and the description come from project().
set(QUILLORY_PRODUCT_NAME Quillory)
set(QUILLORY_IDENTIFIER dev.quillory.desktop)
set(QUILLORY_COMPANY "Quillory developers")
