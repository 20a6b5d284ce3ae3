// ThreadSanitizer: the web API runs on the system's compiled cpp-httplib, which is not instrumented. Its worker
// threads meet through synchronisation the sanitizer cannot see (its own task queue, function-local statics), so
// reports whose stack comes from inside that library are dropped. Accesses of our own, instrumented code, on any
// thread, are still checked.
extern "C" const char* __tsan_default_suppressions()
{
    return "called_from_lib:libcpp-httplib.so\n";
}
