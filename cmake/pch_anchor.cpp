// The translation unit that owns a shared precompiled header: each target
// that builds one (the libraries, the test programs) compiles this empty file.
