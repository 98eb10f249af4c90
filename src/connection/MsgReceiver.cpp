#include "connection/MsgReceiver.h"

TMsgReceiver* MsgReceiver = nullptr;

TMsgReceiver::TMsgReceiver() = default;

TMsgReceiver::~TMsgReceiver() = default;
