// node_ref names a node by (device, node number): a plain value.
#pragma once

#include <sys/types.h>

struct node_ref {
	node_ref() : device(-1), node(-1) {}
	node_ref(dev_t dev, ino_t ino) : device(dev), node(ino) {}

	bool operator==(const node_ref& o) const { return device == o.device && node == o.node; }
	bool operator!=(const node_ref& o) const { return !(*this == o); }
	bool operator<(const node_ref& o) const
	{
		return device != o.device ? device < o.device : node < o.node;
	}

	dev_t device;
	ino_t node;
};
