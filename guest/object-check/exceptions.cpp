// A handler of exceptions: exception tables and the C++ personality.
void may_throw();
int caught()
{
    try {
        may_throw();
    } catch (...) {
        return 1;
    }
    return 0;
}
