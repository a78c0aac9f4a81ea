# Clang for the MSVC target, linking with lld-link, on a machine without MSVC or its
# runtime: the compiler check cannot link a program with a C runtime, so it is skipped.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(CMAKE_C_COMPILER clang)
set(CMAKE_C_COMPILER_TARGET x86_64-pc-windows-msvc)
set(CMAKE_C_COMPILER_WORKS ON)
set(CMAKE_LINKER lld-link)
# Without this, every program links the Windows system libraries, which are not here.
set(CMAKE_C_STANDARD_LIBRARIES "" CACHE STRING "" FORCE)
