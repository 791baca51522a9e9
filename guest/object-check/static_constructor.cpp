// A global with a constructor: the C++ program's own static constructor.
struct Counter {
    Counter();
    int value;
};
Counter counter;
