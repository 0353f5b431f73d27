/*
 * Registers PopupPanel with the engine; its behaviour is inline in the class.
 */
#include "menu/popup_panel.h"

TQ_REGISTER(PopupPanel);
