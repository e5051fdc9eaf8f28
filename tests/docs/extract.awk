# Cuts the C++ blocks out of a page. One that opens with "// <name>.cpp" becomes that file; the rest make guide.inc.
/^```cpp$/ {
    getline
    file = /^\/\/ [a-z]+\.cpp$/ ? $2 : "guide.inc"
    printf "#line %d \"%s\"\n", FNR, FILENAME > file
}
/^```$/ { file = "" }
file { print > file }
