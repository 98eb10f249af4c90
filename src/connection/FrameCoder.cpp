#include "connection/FrameCoder.h"

TFrameCoder* FrameCoder = nullptr;

TFrameCoder::TFrameCoder() = default;

TFrameCoder::~TFrameCoder() = default;
