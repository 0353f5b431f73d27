/*
 * Registers the coin pack type under its bound fields.
 */
#include "menu/store_pack.h"

TQ_REGISTER(StorePack);
