#include "menu/store_handler.h"

tq::Ref<StoreHandler> StoreHandler::Instance;

void StoreHandler::Awake() { Instance = this; }

TQ_REGISTER(StoreHandler);
