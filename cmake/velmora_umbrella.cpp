// The shared libvelmora is made of the subsystem libraries, linked whole; this file only gives the target a source.
namespace velmora_umbrella {
int anchor = 0;
} // namespace velmora_umbrella
