// Network modules that do not fit the program, which it must refuse in one
// sentence: one of another interface, whose entry has another name, and one
// that needs a function nothing defines (UNBOUND), which only binding every
// symbol at load time catches before the module is called.

#ifdef UNBOUND
void NothingDefinesThis();

extern "C" void* zanporu_network_module_1()
{
    NothingDefinesThis();
    return nullptr;
}
#else
extern "C" void* zanporu_network_module_0()
{
    return nullptr;
}
#endif
