#pragma once
// The local test broker: the server side of the protocol on a loopback port.
class TTestBroker
{
public:
};
