// The component library grows here; this unit keeps the target non-empty.
namespace components {
int version() { return 1; }
}  // namespace components
