// The script model's operations.
