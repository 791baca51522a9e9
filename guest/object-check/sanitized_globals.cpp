// Globals and calls, as the driver has them: under KASAN the compiler adds a
// constructor and a destructor of its own that register the globals, and
// the unwind tables name the ARM unwinder's personality routines.
int table[4];
void record(int at, int value);
int look_up(int at)
{
    record(at, table[at & 3]);
    return table[at & 3];
}
